#pragma once
// The installer's message routine and the window lookup it relies on.
#include <cstdint>
#include <string>

// Shows text in the message window with the given message code and returns
// the answer: 0 OK, the timer or another way of closing (and at once when a
// message is already showing), 1 Oui, 2 Non, 3 Esc-Annuler.
int ShowCodedMessage(const std::string& text, std::int32_t code);

// Whether a window of the application has this name; a to z compare without
// regard to case, every other character as it is.
bool FormExists(const std::string& name);
