// Shows messages through the installer's message routine for the tests:
//   message_probe [--reentry] CODE TEXT [CODE TEXT ...]
// "|" in a text stands for a line break. Each answer is printed as
// "answer=N"; the exit code is the last answer. With --reentry, a second
// message is asked for while the first one is showing, and its answer is
// printed as "reentry=N".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "installer/fonction.h"
#include "ui/application.h"
#include "ui/form.h"

namespace {

std::string Lines(std::string text) {
  for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
    text.replace(at, 1, "\r\n");
  return text;
}

void CALLBACK AskAgain(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  std::printf("reentry=%d\n", ShowCodedMessage("second message", 80));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Application.Initialize();
  Application.CreateForm<TForm>("ProbeForm", "Message probe", TBounds{0, 0, 200, 100});
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--reentry") {
    ::SetTimer(nullptr, 0, 500, &AskAgain);
    first = 2;
  }
  int answer = 0;
  for (int i = first; i + 1 < argc; i += 2) {
    answer = ShowCodedMessage(Lines(argv[i + 1]), std::atoi(argv[i]));
    std::printf("answer=%d\n", answer);
    std::fflush(stdout);
  }
  return answer;
}
