#pragma once
// Errors raised by the window-free logic. Each carries the error number that
// the error log and the message boxes show; the numbers keep the meanings the
// program has always used (53 file not found, 70 permission denied, ...).

#include <stdexcept>
#include <string>

namespace quarrion {

enum ErrorNumber : int {
    kErrFileNotFound = 53,
    kErrPermissionDenied = 70,
    kErrPathNotFound = 76,
    kErrDuplicateKey = 3022,  // a second row for a unique key
    kErrDatabase = 3000,      // any other database engine failure
    kErrGeneric = 5,          // "invalid procedure call": anything else
};

class AppError : public std::runtime_error {
public:
    AppError(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int number() const noexcept { return number_; }

private:
    int number_;
};

// The error number for a failed system call's errno.
int errorNumberFromErrno(int err) noexcept;

// An AppError for errno, described as "what: strerror".
AppError systemError(int err, const std::string& what);

}  // namespace quarrion
