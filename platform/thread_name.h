#pragma once
// The name a thread carries for debuggers and crash reports (the class of a
// program's thread object). Naming is best effort: a system without thread
// names keeps the thread unnamed.
#include <string>

namespace hv {

void NameThisThread(const std::string& name);

}  // namespace hv
