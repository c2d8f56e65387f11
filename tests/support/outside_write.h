#pragma once

#include "platform/dbf/table.h"
#include "platform/dbf/table_paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace costrel::test {

// Another program writes a text field of one record straight into a table's file, in place, as
// programs that know nothing of the change counter do: the counter stays as it was. With keepTimes
// the file's modification time is put back afterwards (cp -p, rsync --inplace); its change time moves
// all the same.
inline void WriteTextInPlace(const QString& folder, const QString& table, int recno, const char* field,
                             const QByteArray& text, bool keepTimes)
{
    // A moment after whatever was read: a file's times move in the ticks of the system's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const QString path = dbf::resolveTablePath(folder, table);
    int offset = 1, width = 0, recordLength = 0; // the field follows the deletion flag
    {
        dbf::Table file;
        file.open(folder, table);
        for (const dbf::FieldDef& f : file.fields()) {
            if (f.name == field) {
                width = f.width;
                break;
            }
            offset += f.width;
        }
        recordLength = file.recordLength();
    }
    ASSERT_GT(width, 0) << field;
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray head = file.read(12);
    const int headerLength = static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9]) << 8;
    ASSERT_TRUE(file.seek(headerLength + qint64(recno - 1) * recordLength + offset));
    ASSERT_EQ(file.write(text.leftJustified(width, ' ', true)), width);
    file.close();
    if (keepTimes) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
}

// Cuts the last `records` records off a table's file (and its end-of-file byte), as another program
// might: the header still counts them.
inline void CutRecordsOff(const QString& path, int records)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray head = file.read(12);
    const int recordLength = static_cast<unsigned char>(head[10]) | static_cast<unsigned char>(head[11]) << 8;
    ASSERT_TRUE(file.resize(file.size() - 1 - qint64(records) * recordLength));
}

} // namespace costrel::test
