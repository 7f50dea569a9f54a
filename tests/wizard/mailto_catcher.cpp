// Stands in for the mail program in the tests: registered as the "mailto"
// handler, it writes the address it was given into a file.
//   mailto_catcher OUTPUT_FILE ADDRESS
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  std::fputs(argv[2], out);
  return std::fclose(out) == 0 ? 0 : 1;
}
