// A stand-in for ffmpeg.exe in the tests of the Windows programs under Wine,
// which starts a Linux program but neither waits for it nor passes its exit
// status. When the current folder holds a folder "frames", it writes its
// arguments, one a line, to "ffmpeg-args" there and hands over the prepared
// frames into the folder of its last argument; else it copies the input
// after -i to its last argument. (The programs pass their children no
// variables of their own, so the stand-in takes nothing from them.)
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  namespace fs = std::filesystem;
  if (argc < 2) return 1;
  const fs::path last = argv[argc - 1];
  // CopyFileW: the C++ library's copy_file does not replace a file here.
  if (fs::is_directory("frames")) {
    std::ofstream out("ffmpeg-args", std::ios::binary);
    for (int i = 1; i < argc; i++) out << utf8(argv[i]) << '\n';
    std::error_code error;
    for (const auto& frame : fs::directory_iterator("frames", error)) {
      const fs::path to = last.parent_path() / frame.path().filename();
      if (!CopyFileW(frame.path().c_str(), to.c_str(), FALSE)) return 1;
    }
    return error ? 1 : 0;
  }
  for (int i = 1; i + 1 < argc; i++) {
    if (std::wcscmp(argv[i], L"-i") == 0)
      return CopyFileW(argv[i + 1], last.c_str(), FALSE) ? 0 : 1;
  }
  return 1;
}
