// errno values mapped onto the failure codes shown in message boxes.
#include "core/base/failure_codes.h"

#include <cerrno>

namespace parlune {

// Several errno values share one code, for example ENOENT and ENOTDIR both give 76. The ten codes
// returned here are exactly the ones FailureKindText knows.
int FailureCode(int e) {
  switch (e) {
    case ENOSPC:
    case EDQUOT:
      return 61;
    case EACCES:
    case EPERM:
    case EROFS:
      return 70;
    case ENOENT:
    case ENOTDIR:
      return 76;
    case EMFILE:
    case ENFILE:
      return 67;
    case EEXIST:
      return 58;
    case ENAMETOOLONG:
    case EINVAL:
      return 52;
    case EBUSY:
    case ETXTBSY:
      return 55;
    case ENXIO:
    case ENODEV:
      return 68;
    case EIO:
      return 71;
    case EISDIR:
      return 75;
    // The errno macros are positive, so an unlisted value lands above 1000, clear of 52 to 76, and
    // FailureKindText gives empty text for it.
    default:
      return 1000 + e;
  }
}

// Reads the code alone, so a code made from 1000 plus an errno falls to the default.
std::string FailureKindText(int code) {
  switch (code) {
    case 52:
      return "Bad file name or number.";
    case 55:
      return "File already open.";
    case 58:
      return "Duplicate file exists.";
    case 61:
      return "Disk full.";
    case 67:
      return "Too many files in destination directory.";
    case 68:
      return "Destination device unavailable.";
    case 70:
      return "Permission denied (disk may be write-protected).";
    case 71:
      return "Destination disk not ready.";
    case 75:
      return "Path/file access error (read-only file may exist in destination directory).";
    case 76:
      return "Specified destination path not found.";
    default:
      return "";
  }
}

}  // namespace parlune
