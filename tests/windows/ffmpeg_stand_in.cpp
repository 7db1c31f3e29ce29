// A stand-in for ffmpeg.exe in the tests of the Windows programs under Wine,
// which starts a Linux program but neither waits for it nor passes its exit
// status. Writes its arguments, one a line, to FAKE_FFMPEG_ARGS; hands over
// the prepared frames of FAKE_FFMPEG_FRAMES into the folder of its last
// argument, or else copies the input after -i to its last argument; and
// exits with FAKE_FFMPEG_STATUS (0 when unset).
#include <windows.h>

#include <cstdlib>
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

std::wstring variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? value : L"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  namespace fs = std::filesystem;
  if (const std::wstring argsFile = variable(L"FAKE_FFMPEG_ARGS"); !argsFile.empty()) {
    std::ofstream out(fs::path(argsFile), std::ios::binary);
    for (int i = 1; i < argc; i++) out << utf8(argv[i]) << '\n';
  }
  const std::wstring status = variable(L"FAKE_FFMPEG_STATUS");
  if (!status.empty() && status != L"0") return std::stoi(status);
  if (argc < 2) return 1;
  const fs::path last = argv[argc - 1];
  // CopyFileW: the C++ library's copy_file does not replace a file here.
  if (const std::wstring frames = variable(L"FAKE_FFMPEG_FRAMES"); !frames.empty()) {
    std::error_code error;
    for (const auto& frame : fs::directory_iterator(fs::path(frames), error)) {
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
