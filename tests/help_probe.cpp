// Stands in for the help viewer beside the test binaries: records the arguments it was started
// with, each followed by a NUL, in the file "help-probe.args" of its current directory. The
// record is written under another name first and then renamed, so a reader never sees half.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string record;
  for (int i = 1; i < argc; ++i) {
    record += argv[i];
    record.push_back('\0');
  }
  std::FILE* out = std::fopen("help-probe.args.part", "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
  if (std::fclose(out) != 0 || !written) return 1;
  return std::rename("help-probe.args.part", "help-probe.args") == 0 ? 0 : 1;
}
