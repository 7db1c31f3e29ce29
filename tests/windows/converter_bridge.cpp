// ffmpeg.exe and ffprobe.exe for the Windows programs under Wine: each runs
// the Linux program of its own name in its own folder (a test's stand-in
// script, or a link to the real converter) with the arguments' Windows
// paths in Linux form, in the same folder, and exits with its status.
//
// Wine starts a Linux program on the Unix descriptors of the process that
// starts it, not on its standard handles, and neither waits for it nor
// passes its status. So the Linux program runs under bash, which connects
// its standard streams to sockets on 127.0.0.1 that this program relays to
// and from its own standard handles, and sends the status on one more.
// winsock2.h first: windows.h alone brings the old sockets.
#include <winsock2.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using UnixFileName = char*(CDECL*)(const wchar_t*);

// A Windows path in Linux form, as Wine maps it (drives and links alike).
std::string unixPath(const std::wstring& path) {
  static const auto toUnix = reinterpret_cast<UnixFileName>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
  if (toUnix == nullptr) return {};
  char* name = toUnix(path.c_str());
  if (name == nullptr) return {};
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An argument as the Linux program takes it: a path in Windows form (on a
// drive, or with backslashes in an existing folder) in Linux form, anything
// else, such as a filter with its escapes, as it is.
std::string unixArgument(const std::wstring& arg) {
  const bool onDrive =
      arg.size() >= 3 && iswalpha(arg[0]) && arg[1] == L':' && (arg[2] == L'\\' || arg[2] == L'/');
  const size_t lastSeparator = arg.rfind(L'\\');
  const bool inFolder = lastSeparator != std::wstring::npos && arg[0] != L'-' &&
                        isFolder(lastSeparator == 0 ? L"\\" : arg.substr(0, lastSeparator));
  if (onDrive || inFolder) {
    wchar_t full[MAX_PATH];
    if (GetFullPathNameW(arg.c_str(), MAX_PATH, full, nullptr) != 0) {
      const std::string path = unixPath(full);
      if (!path.empty()) return path;
    }
  }
  return utf8(arg);
}

// One word of a Windows command line, quoted so that it parses back as it
// is (the rules of CommandLineToArgvW).
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      backslashes++;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// A socket listening on 127.0.0.1 at a port of the system's choice.
SOCKET listenLocally(int& port) {
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::exit(127);
  }
  port = ntohs(address.sin_port);
  return listener;
}

// The connection the Linux side makes, or INVALID_SOCKET when none comes
// within the time.
SOCKET acceptWithin(SOCKET listener, int seconds) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(listener, &ready);
  timeval limit{seconds, 0};
  if (select(0, &ready, nullptr, nullptr, &limit) != 1) return INVALID_SOCKET;
  return accept(listener, nullptr, nullptr);
}

// What comes on a handle, sent on to a socket, which is then shut for
// sending so that the Linux side reads the end.
void pumpToSocket(HANDLE from, SOCKET to) {
  char block[1 << 16];
  DWORD got = 0;
  while (ReadFile(from, block, sizeof block, &got, nullptr) && got > 0) {
    if (send(to, block, static_cast<int>(got), 0) != static_cast<int>(got)) break;
  }
  shutdown(to, SD_SEND);
}

// Whether a socket has bytes or its end to read, waiting at most the time
// (nullptr: as long as it takes).
bool readable(SOCKET socket, timeval* limit) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(socket, &ready);
  return select(0, &ready, nullptr, nullptr, limit) == 1;
}

// Passes on one block from a socket to a handle; false at the end, or when
// the handle takes no more (the socket is then closed, so that the Linux
// side stops writing).
bool passBlock(SOCKET from, HANDLE to) {
  char block[1 << 16];
  const int got = recv(from, block, sizeof block, 0);
  DWORD written = 0;
  if (got > 0 && WriteFile(to, block, static_cast<DWORD>(got), &written, nullptr)) return true;
  closesocket(from);
  return false;
}

// Relays the Linux program's output and error to this program's handles
// until both end, in the order the program wrote them: a converter may
// write a line on its error before the bytes it stands for on its output
// (a frame's time before the frame), which the reader counts on. Whatever
// error came before a block of output is passed on first.
void relayOutputs(SOCKET output, SOCKET error) {
  const HANDLE outputHandle = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE errorHandle = GetStdHandle(STD_ERROR_HANDLE);
  bool outputOpen = true;
  bool errorOpen = true;
  timeval now{0, 0};
  while (outputOpen || errorOpen) {
    fd_set ready;
    FD_ZERO(&ready);
    if (outputOpen) FD_SET(output, &ready);
    if (errorOpen) FD_SET(error, &ready);
    if (select(0, &ready, nullptr, nullptr, nullptr) <= 0) return;
    while (errorOpen && readable(error, &now)) errorOpen = passBlock(error, errorHandle);
    if (outputOpen && FD_ISSET(output, &ready)) {
      char block[1 << 16];
      const int got = recv(output, block, sizeof block, 0);
      while (errorOpen && readable(error, &now)) errorOpen = passBlock(error, errorHandle);
      DWORD written = 0;
      if (got <= 0 || !WriteFile(outputHandle, block, static_cast<DWORD>(got), &written, nullptr)) {
        closesocket(output);
        outputOpen = false;
      }
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::string program = unixPath(self);
  if (program.size() < 4 || program.substr(program.size() - 4) != ".exe") return 127;
  program.resize(program.size() - 4);

  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return 127;
  int ports[4];
  SOCKET listeners[4];
  for (int i = 0; i < 4; i++) listeners[i] = listenLocally(ports[i]);

  // bash -c SCRIPT bash IN OUT ERR STATUS PROGRAM ARGUMENT...: the
  // program by its own path, not the link beside this one, so that a
  // stand-in script finds what lies beside it; readlink by its path, since
  // the test's PATH may hold no more than its own stand-ins.
  const std::vector<std::string> words = {
      "/bin/bash",
      "-c",
      "exec 0</dev/tcp/127.0.0.1/$1 1>/dev/tcp/127.0.0.1/$2 2>/dev/tcp/127.0.0.1/$3; "
      "status_port=$4; program=$(/usr/bin/readlink -f \"$5\"); shift 5; \"$program\" \"$@\"; "
      "echo $? >/dev/tcp/127.0.0.1/$status_port",
      "bash",
      std::to_string(ports[0]),
      std::to_string(ports[1]),
      std::to_string(ports[2]),
      std::to_string(ports[3]),
      program};
  std::wstring command;
  for (const std::string& word : words) command += quoted(wide(word)) + L" ";
  for (int i = 1; i < argc; i++) command += quoted(wide(unixArgument(argv[i]))) + L" ";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 127;
  }

  SOCKET streams[3];
  for (int i = 0; i < 3; i++) {
    streams[i] = acceptWithin(listeners[i], 30);
    if (streams[i] == INVALID_SOCKET) return 127;
  }
  std::thread(pumpToSocket, GetStdHandle(STD_INPUT_HANDLE), streams[0]).detach();
  relayOutputs(streams[1], streams[2]);
  // bash holds the streams until it ends, after sending the status.
  const SOCKET statusStream = acceptWithin(listeners[3], 5);
  if (statusStream == INVALID_SOCKET) return 255;
  char status[16] = {};
  recv(statusStream, status, sizeof status - 1, MSG_WAITALL);
  return std::atoi(status);
}
