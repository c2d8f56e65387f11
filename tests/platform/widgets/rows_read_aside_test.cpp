// A grid's rows whose records a busy disk dropped from memory: they paint empty while their records
// are read on another thread, never another record's values, and fill once read; the row the user
// edits is read in place. The disk stands in for one that dropped every page, on any file system:
// the map's residency probe says so, and the reads aside wait until the test lets them go.

#include "platform/dataset/data_source.h"
#include "platform/dataset/table_component.h"
#include "platform/dataset/table_fixture.h"
#include "platform/dbf/file_map.h"
#include "platform/dbf/table.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/file_reads_aside.h"
#include "support/message_recorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace costrel;
using dataset::TableComponent;

namespace {

// While one lives, every page of every mapped file counts as out of memory and each read aside waits,
// until release(): then the pages count as in memory and the reads go on.
class HeldDisk {
public:
    HeldDisk()
        : before_(dbf::FileMap::setResidencyProbe(
              [state = state_](const char*, std::int64_t, std::size_t length, unsigned char* pages) {
                  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
                  std::memset(pages, state->released ? 1 : 0, (length + page - 1) / page);
                  return 0;
              }))
    {
        // Shared with the reading thread, which may still wait on it as this one goes.
        widgets::FileReadsAside::setBeforeBatch([state = state_] {
            std::unique_lock lock(state->mutex);
            state->opened.wait(lock, [&] { return state->released.load(); });
        });
    }
    ~HeldDisk()
    {
        release();
        widgets::FileReadsAside::setBeforeBatch({});
        dbf::FileMap::setResidencyProbe(std::move(before_));
    }
    HeldDisk(const HeldDisk&) = delete;
    HeldDisk& operator=(const HeldDisk&) = delete;

    void release()
    {
        {
            const std::lock_guard lock(state_->mutex);
            state_->released = true;
        }
        state_->opened.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        std::atomic<bool> released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    dbf::FileMap::ResidencyProbe before_;
};

// Notes the text each cell was last painted with: what the user sees in it.
class PaintedTexts : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painted_[{index.row(), index.column()}] = index.data().toString();
        QStyledItemDelegate::paint(painter, option, index);
    }
    // Nothing when the cell was never painted.
    std::optional<QString> at(int row, int column) const
    {
        const auto it = painted_.find({row, column});
        return it == painted_.end() ? std::nullopt : std::optional<QString>(it->second);
    }

private:
    mutable std::map<std::pair<int, int>, QString> painted_;
};

// 12,000 parts in an editable grid of their codes and prices; PARTID n has the code P<1000 - n>.
struct PartsGrid {
    PartsGrid() : parts(12000)
    {
        parts.setUp(table);
        table.open();
        grid.setDataSource(&source);
        grid.setColumns({{"CODE", "Code", 12}, {"PRICE", "Price", 8}});
        grid.setEditable(true);
        grid.setItemDelegate(&painted);
        grid.resize(400, 400);
        grid.show();
        QApplication::setActiveWindow(&grid);
        QApplication::processEvents();
    }

    // Drags the scroll bar's handle from the top to `share` of its length: rows far from those shown.
    void dragTo(double share)
    {
        grid.scrollToTop();
        QApplication::processEvents();
        QScrollBar* bar = grid.verticalScrollBar();
        const QPoint handle(bar->width() / 2, bar->height() / 40 + 20);
        const QPoint to(handle.x(), static_cast<int>(bar->height() * share));
        QTest::mousePress(bar, Qt::LeftButton, {}, handle);
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }
    // One turn of the mouse wheel over the rows, set to scroll by one row.
    void wheelDown()
    {
        QApplication::setWheelScrollLines(1);
        const QPoint at = grid.viewport()->rect().center();
        QWheelEvent wheel(at, grid.viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &wheel);
        QApplication::processEvents();
    }
    int topRow() const { return grid.rowAt(0); }
    int bottomRow() const
    {
        const int last = grid.rowAt(grid.viewport()->height() - 1);
        return last < 0 ? grid.model()->rowCount() - 1 : last;
    }
    QString shown(int row, int column = 0) const
    {
        return grid.model()->index(row, column).data().toString();
    }

    // The codes of the rows' records from `top` to `bottom` read by another open of the file, in the
    // order the grid's table has.
    std::vector<QString> codesOfRows(int top, int bottom)
    {
        TableComponent reader{"reader"};
        parts.setUp(reader);
        reader.open();
        if (!table.indexName().isEmpty())
            reader.setIndexName(table.indexName());
        std::vector<QString> codes;
        for (int row = top; row <= bottom; ++row)
            codes.push_back(
                reader.rowValues(row).at(static_cast<size_t>(reader.fieldIndex("CODE"))).toString());
        return codes;
    }
    // The code of record `recno` as the file holds it now.
    QString storedCode(int recno) const
    {
        dbf::Table file;
        file.open(parts.folder.path(), "parts.dbf");
        file.read(recno);
        return file.text(file.field("CODE"));
    }

    test::MessageRecorder messages;
    test::PartsFolder parts;
    TableComponent table{"PartsTable"};
    dataset::DataSource source{&table};
    PaintedTexts painted;
    widgets::DBGrid grid;
};

} // namespace

// The rows a drag or a turn of the wheel brings into sight wait for their records and paint empty;
// once read, every one of them is painted with its record's values, the last one too, also when it
// is the only one; the cursor stays where it was.
TEST(RowsReadAside, EveryRowThatWaitedIsPaintedWithItsRecordOnceRead)
{
    const struct {
        const char* name;
        std::function<void(PartsGrid&)> move;
        int waiting; // rows at least that wait for their records
    } moves[] = {
        {"a drag of the scroll bar to the middle", [](PartsGrid& w) { w.dragTo(0.5); }, 6},
        {"the wheel turned by one row", [](PartsGrid& w) { w.wheelDown(); }, 1},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        PartsGrid w;
        const int before = w.bottomRow();
        HeldDisk disk;
        m.move(w);
        std::vector<int> waiting;
        for (int row = w.topRow(); row <= w.bottomRow(); ++row)
            if (w.shown(row).isEmpty())
                waiting.push_back(row);
        ASSERT_GE(static_cast<int>(waiting.size()), m.waiting);
        ASSERT_GT(waiting.back(), before) << "rows read before the move";
        // Painted empty, as they come into sight.
        for (int row : waiting)
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return w.painted.at(row, 0) == std::optional<QString>(QString());
            })) << "row "
                << row;

        disk.release();
        const auto allPainted = [&] {
            for (int row : waiting)
                for (int column : {0, 1})
                    if (w.painted.at(row, column).value_or(QString()) != w.shown(row, column) ||
                        w.shown(row, column).isEmpty())
                        return false;
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(allPainted));
        for (int row : waiting)
            EXPECT_EQ(w.painted.at(row, 0), QStringLiteral("P%1").arg(1000 - (row + 1))) << "row " << row;
        EXPECT_EQ(w.table.integer("PARTID"), 1) << "the cursor moved";
        EXPECT_TRUE(w.messages.shown().isEmpty()) << w.messages.texts().join("|").toStdString();
    }
}

// An edit started on a row still waiting for its record starts from the stored value, however the row
// became the current one, and what was typed is stored whether the record comes in during the typing
// or after it.
TEST(RowsReadAside, AnEditOfARowWaitingForItsRecordStartsFromTheStoredValue)
{
    PartsGrid w;
    const struct {
        const char* name;
        double at; // where the scroll bar is dragged to
        std::function<void(PartsGrid&, int row)> startEdit;
        bool readDuringTyping;
    } cases[] = {
        {"a click on the cell, then F2", 0.5,
         [](PartsGrid& w, int row) {
             const QModelIndex cell = w.grid.model()->index(row, 0);
             QTest::mouseClick(w.grid.viewport(), Qt::LeftButton, {}, w.grid.visualRect(cell).center());
             QTest::keyClick(w.grid.viewport(), Qt::Key_F2);
         },
         false},
        {"a click on the cell, then F2; the record comes while typing", 0.3,
         [](PartsGrid& w, int row) {
             const QModelIndex cell = w.grid.model()->index(row, 0);
             QTest::mouseClick(w.grid.viewport(), Qt::LeftButton, {}, w.grid.visualRect(cell).center());
             QTest::keyClick(w.grid.viewport(), Qt::Key_F2);
         },
         true},
        {"the down arrow onto the row, then F2", 0.7,
         [](PartsGrid& w, int row) {
             const QModelIndex above = w.grid.model()->index(row - 1, 0);
             QTest::mouseClick(w.grid.viewport(), Qt::LeftButton, {}, w.grid.visualRect(above).center());
             QTest::keyClick(w.grid.viewport(), Qt::Key_Down);
             QTest::keyClick(w.grid.viewport(), Qt::Key_F2);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldDisk disk;
        w.dragTo(c.at);
        const int row = w.topRow() + 1;
        ASSERT_EQ(w.shown(row), QString()) << "read in place";
        const int recno = row + 1;
        const QString stored = w.storedCode(recno);

        c.startEdit(w, row);
        ASSERT_EQ(w.table.currentRow(), row);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no editor opened";
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, "X");
        if (c.readDuringTyping) {
            disk.release();
            // The rows around it fill while the editor stays open with what was typed.
            const QString next = w.storedCode(recno + 1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.shown(row + 1) == next; }));
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();

        EXPECT_EQ(w.storedCode(recno), stored + "X");
        EXPECT_EQ(w.shown(row), stored + "X");
        EXPECT_TRUE(w.messages.shown().isEmpty()) << w.messages.texts().join("|").toStdString();
        w.messages.clear();
    }
}

// Reads asked for the rows of one order come back after the rows are in another: no row shows another
// record's values, neither before the reads come nor after; the rows of the new order fill once theirs
// are read.
TEST(RowsReadAside, ARowShowsItsOwnRecordOrNothingWhenTheOrderChangesUnderItsRead)
{
    PartsGrid w;
    const struct {
        const char* name;
        std::function<void(TableComponent&)> change;
    } changes[] = {
        {"sorted by code", [](TableComponent& t) { t.setIndexName("CODE"); }},
        {"sorted by assembly", [](TableComponent& t) { t.setIndexName("ASSYID"); }},
        {"back to the file's order", [](TableComponent& t) { t.setIndexName(""); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        HeldDisk disk;
        w.dragTo(0.5);
        w.table.moveToRow(w.topRow()); // the cursor stays on a record of the rows read aside
        c.change(w.table);
        QApplication::processEvents();
        const int top = w.topRow(), bottom = w.bottomRow();
        const std::vector<QString> codes = w.codesOfRows(top, bottom);
        const auto ownOrNothing = [&] {
            for (int row = top; row <= bottom; ++row) {
                const QString& code = codes[static_cast<size_t>(row - top)];
                EXPECT_TRUE(w.shown(row).isEmpty() || w.shown(row) == code)
                    << "row " << row << " shows " << w.shown(row).toStdString() << " for "
                    << code.toStdString();
                const QString painted = w.painted.at(row, 0).value_or(QString());
                EXPECT_TRUE(painted.isEmpty() || painted == code)
                    << "row " << row << " painted " << painted.toStdString() << " for " << code.toStdString();
            }
        };
        ownOrNothing();
        disk.release();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (int row = top; row <= bottom; ++row)
                if (w.painted.at(row, 0).value_or(QString()).isEmpty())
                    return false;
            return true;
        }));
        ownOrNothing();
    }
}

// A field's value in a row, as the row's cells have it (what a painter of the row asks for, a field
// no column shows too): none while the row waits for its record, its record's value once read.
TEST(RowsReadAside, AFieldOfARowWaitingForItsRecordHasNoValueUntilRead)
{
    PartsGrid w;
    HeldDisk disk;
    w.dragTo(0.5);
    int row = -1;
    for (int r = w.topRow(); r <= w.bottomRow() && row < 0; ++r)
        if (w.shown(r).isEmpty())
            row = r;
    ASSERT_GE(row, 0) << "no row waits for its record";
    const int partId = w.table.fieldIndex("PARTID");
    EXPECT_FALSE(w.grid.gridModel().fieldValue(row, partId).isValid());

    disk.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.shown(row).isEmpty(); }));
    EXPECT_EQ(w.grid.gridModel().fieldValue(row, partId).toInt(), row + 1);
    EXPECT_EQ(w.grid.gridModel().fieldValue(row, w.table.fieldIndex("CODE")).toString(),
              QStringLiteral("P%1").arg(1000 - (row + 1)));
    // A row the grid does not have, or a field the table does not have, has no value.
    EXPECT_FALSE(w.grid.gridModel().fieldValue(w.grid.model()->rowCount(), partId).isValid());
    EXPECT_FALSE(w.grid.gridModel().fieldValue(row, -1).isValid());
    EXPECT_TRUE(w.messages.shown().isEmpty()) << w.messages.texts().join("|").toStdString();
}
