// Whether a record would wait for the disk, told from which pages of the file are in memory. The
// system's answer is replaced by a disk that dropped chosen pages, so the answers hold on any file
// system, also one that keeps every file in memory.

#include "platform/dbf/file_map.h"
#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

const std::int64_t pageSize = ::sysconf(_SC_PAGESIZE);

// Stands for the page cache while it lives: every page is in memory but those dropped.
class DroppedPages {
public:
    DroppedPages()
        : before_(FileMap::setResidencyProbe(
              [this](const char*, std::int64_t offset, std::size_t length, unsigned char* pages) {
                  asked_ = true;
                  for (std::size_t i = 0; i * pageSize < length; ++i)
                      pages[i] = dropped(offset + static_cast<std::int64_t>(i) * pageSize) ? 0 : 1;
                  return 0;
              }))
    {
    }
    ~DroppedPages() { FileMap::setResidencyProbe(std::move(before_)); }
    DroppedPages(const DroppedPages&) = delete;
    DroppedPages& operator=(const DroppedPages&) = delete;

    // Drops the pages that hold any of the bytes from `from` up to `to`.
    void drop(std::int64_t from, std::int64_t to)
    {
        for (std::int64_t page = from / pageSize; page * pageSize < to; ++page)
            pages_.push_back(page);
    }
    void dropAll() { all_ = true; }
    bool asked() const { return asked_; }

private:
    bool dropped(std::int64_t offset) const
    {
        return all_ || std::find(pages_.begin(), pages_.end(), offset / pageSize) != pages_.end();
    }

    FileMap::ResidencyProbe before_;
    std::vector<std::int64_t> pages_;
    bool all_ = false;
    bool asked_ = false;
};

struct Items {
    // `fields` text fields of `width` characters after a numeric ID.
    Items(int records, int fields, int width)
    {
        TableDef def{{{"ID", FieldType::Numeric, 9, 0}}, {}};
        for (int f = 1; f <= fields; ++f)
            def.fields.push_back({"T" + std::to_string(f), FieldType::Character, width, 0});
        createTable(dir.path(), "items", def);
        append(records, 1);
        // The header, a 32-byte entry a field and the end mark.
        headerLength = 32 + 32 * (fields + 1) + 1;
    }
    void append(int records, int firstId)
    {
        Table t;
        t.open(dir.path(), "items");
        for (int id = firstId; id < firstId + records; ++id) {
            t.clearBuffer();
            t.setInteger("ID", id);
            t.append();
        }
        t.close();
    }
    TempFolder dir;
    std::int64_t headerLength = 0;
};

} // namespace

// Where a record lies is told whenever any page it lies in was dropped, however many pages it spans;
// otherwise it is at hand. Records that are none of the file's are never told on the disk.
TEST(RecordResidency, ARecordIsOnTheDiskWhenAnyOfItsPagesWasDropped)
{
    // 1 + 9 + 200 * 254 bytes: a record over twelve pages long.
    Items items(3, 200, 254);
    Table t;
    t.open(items.dir.path(), "items");
    t.read(1);
    const std::int64_t length = t.recordLength();
    const std::int64_t second = items.headerLength + length; // where record 2 starts
    ASSERT_GT(length, 12 * pageSize);

    const struct {
        const char* name;
        std::int64_t from, to; // bytes dropped
        bool onDisk;
    } cases[] = {
        {"nothing dropped", 0, 0, false},
        {"its first page", second, second + 1, true},
        {"its last page", second + length - 1, second + length, true},
        {"a page past the first eight", second + 9 * pageSize, second + 9 * pageSize + 1, true},
        {"the pages of the record before only", 0, second / pageSize * pageSize, false},
        {"the page after it only", (second + length) / pageSize * pageSize + pageSize,
         (second + length) / pageSize * pageSize + pageSize + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DroppedPages disk;
        disk.drop(c.from, c.to);
        const std::optional<Table::FileSpan> span = t.recordOnDisk(2);
        ASSERT_EQ(span.has_value(), c.onDisk);
        if (span) {
            EXPECT_EQ(span->offset, second);
            EXPECT_EQ(span->length, length);
        }
    }
    DroppedPages disk;
    disk.dropAll();
    EXPECT_FALSE(t.recordOnDisk(0));
    EXPECT_FALSE(t.recordOnDisk(4));
    EXPECT_FALSE(t.recordOnDisk(-1));
    // The record in the buffer is the one read, whatever was asked meanwhile.
    EXPECT_EQ(t.integer("ID"), 1);
}

// A record the table has not mapped yet (a table just opened, records another program appended since)
// is told on the disk when its pages are not in memory: mapped and asked, not taken as at hand.
TEST(RecordResidency, ARecordNotYetMappedIsOnTheDiskWhenItsPagesAreNotInMemory)
{
    Items items(2000, 1, 91);
    DroppedPages disk;
    disk.dropAll();
    Table t;
    t.open(items.dir.path(), "items");
    const std::optional<Table::FileSpan> justOpened = t.recordOnDisk(1500);
    ASSERT_TRUE(justOpened);
    EXPECT_EQ(justOpened->offset, items.headerLength + 1499 * t.recordLength());
    EXPECT_TRUE(disk.asked());

    t.read(1);
    items.append(3000, 2001); // by another open of the file: beyond what this one mapped
    t.refresh();
    ASSERT_EQ(t.recordCount(), 5000);
    const std::optional<Table::FileSpan> appended = t.recordOnDisk(4999);
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->offset, items.headerLength + 4998 * t.recordLength());
    t.read(4999);
    EXPECT_EQ(t.integer("ID"), 4999);
}
