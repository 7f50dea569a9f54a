#pragma once
// The installation run that "Procéder" starts: configuration file, downloads,
// extraction, shortcuts, system-folder copies, clean-up and the outcome.
#include <string>

class TForm1;

// The installation folder, set by the run from the wizard's location.
extern std::string installDir;

void RunInstallation(TForm1& form);
