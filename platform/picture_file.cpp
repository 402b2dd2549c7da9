#include "platform/picture_file.h"

#include "platform/regular_file.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <unistd.h>

namespace platform {

QImage ReadPictureFile(const std::string& path, int* error)
{
    if (error)
        *error = 0;
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) {
        if (error)
            *error = errno;
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = EIO;
        ::close(fd);
        return {};
    }
    // The format comes from the bytes: the reader has no file name to go by.
    QImageReader reader(&file);
    return reader.read();
}

} // namespace platform
