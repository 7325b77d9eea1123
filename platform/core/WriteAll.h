#pragma once

#include <QIODevice>

namespace vp {

// Writes all `count` bytes, or returns false with the reason in the device's error string.
// A short write (a full disk) says nothing of its cause; writing the rest again fails at once
// and leaves the system's reason there.
inline bool WriteAll(QIODevice& device, const char* data, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const qint64 n = device.write(data + done, count - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace vp
