#include "internal/base/platform/private_dir.h"

// windows.h first: the security headers need its types.
#include "internal/base/platform/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"

namespace base {
namespace {

// A SID as text ("S-1-5-21-..."), empty when it cannot be written.
std::string sidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return "";
  std::string result = win32::utf8(text);
  ::LocalFree(text);
  return result;
}

// The user this process runs as, as a SID text ("S-1-5-21-...").
std::string currentUserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
  const win32::OwnedHandle owned(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> buffer(size);
  if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return "";
  return sidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

}  // namespace

Result<void> createPrivateDir(const std::string& dir) {
  const std::string path = cleanPath(dir);
  const size_t separator = lastSeparator(path);
  if (separator != std::string::npos && separator > 0) {
    TRY_VOID(makeDirs(path.substr(0, separator)));
  }
  // Full control for this user alone, inherited by what is made inside,
  // and nothing inherited from the folder above.
  const std::wstring rules = win32::wide("D:P(A;OICI;FA;;;" + currentUserSid() + ")");
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          rules.c_str(), SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr)) {
    return win32::osError("mkdir", path, ::GetLastError());
  }
  const BOOL made = ::CreateDirectoryW(win32::wide(path).c_str(), &security);
  const DWORD error = ::GetLastError();
  ::LocalFree(security.lpSecurityDescriptor);
  if (!made && error != ERROR_ALREADY_EXISTS) return win32::osError("mkdir", path, error);
  return {};
}

Result<void> checkPrivateDir(const std::string& dir) {
  // Whoever made it, it is used only as it stands now: a folder of this
  // user's own, not a link that leads elsewhere.
  const std::string path = cleanPath(dir);
  const DWORD attributes = ::GetFileAttributesW(win32::wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::osError("stat", path, ::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return fail(dir + " is not a folder");
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error =
      ::GetNamedSecurityInfoW(win32::wide(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                              &owner, nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return win32::osError("stat", path, error);
  const std::string ownerSid = sidText(owner);
  ::LocalFree(descriptor);
  if (ownerSid != currentUserSid()) {
    return fail(dir + " belongs to another user (" + ownerSid + ")");
  }
  return {};
}

Result<void> makePrivateDir(const std::string& dir) {
  TRY_VOID(createPrivateDir(dir));
  return checkPrivateDir(dir);
}

namespace {

// Opens the name itself, not what a link or junction there leads to, and
// checks what it opened as openOwnFile promises.
Result<File> openOwn(const std::string& path, DWORD access, DWORD disposition) {
  File file;
  file.path = path;
  const HANDLE handle = ::CreateFileW(win32::wide(path).c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // Windows denies the opening of a folder as a file; say what POSIX says.
    if (code == ERROR_ACCESS_DENIED && pathKind(path) == PathKind::Folder) {
      return fail("open " + path + ": " + systemErrorText(EISDIR));
    }
    return win32::osError("open", path, code);
  }
  file.native = reinterpret_cast<std::intptr_t>(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    return win32::osError("stat", path, ::GetLastError());
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return fail("open " + path + ": is a symbolic link");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      ::GetFileType(handle) != FILE_TYPE_DISK) {
    return fail(path + " is not a regular file");
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                        nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return win32::osError("stat", path, error);
  const std::string ownerSid = sidText(owner);
  ::LocalFree(descriptor);
  if (ownerSid != currentUserSid()) {
    return fail(path + " belongs to another user (" + ownerSid + ")");
  }
  if (info.nNumberOfLinks != 1) return fail(path + " has other names");
  return file;
}

}  // namespace

Result<File> openOwnFile(const std::string& path) {
  return openOwn(path, GENERIC_READ, OPEN_EXISTING);
}

// The permissions are the POSIX mode's; a new file here takes the folder's
// access rules.
Result<File> openOwnFileToWrite(const std::string& path, unsigned /*permissions*/) {
  return openOwn(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
}

}  // namespace base
