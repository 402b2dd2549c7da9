#pragma once
// Pictures read from files, by the one rule for opening a file to read (regular_file.h).

#include <QImage>

#include <string>

namespace platform {

// The picture in the file at path (its name in bytes, as the system has it); a null image for
// a file that holds no picture Qt can read, one beyond QImageReader's allocation limit, and
// anything that is no regular file (a pipe is refused at once, never waited on). For a null
// image, error (when given) receives the error number of the open that failed, or 0 when the
// file was opened but holds no picture that could be read.
QImage ReadPictureFile(const std::string& path, int* error = nullptr);

} // namespace platform
