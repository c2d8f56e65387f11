#pragma once

#include "platform/dataset/table_component.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace costrel::data {

// Finds a record by a numeric key through a private cursor on the same file as a model component,
// so that a look-up made while a grid paints never moves the model's cursor, which other code walks.
// The private cursor is open only while the model is open (a pack or restore needs the file to
// itself) and is refreshed before each look-up when the file has changed.
class KeyLookup {
public:
    KeyLookup(dataset::TableComponent& model, QString keyField);
    ~KeyLookup();
    KeyLookup(const KeyLookup&) = delete;
    KeyLookup& operator=(const KeyLookup&) = delete;

    // The private cursor on the record whose key equals id; nullptr when the model is closed or
    // no visible record has that key.
    // Reading a large file, a look-up lets the window handle events, and a paint among them may ask
    // again: that look-up finds nothing at once rather than read the file on the window's thread, and
    // `retry` is posted to run once the first has ended (once per context, dropped with it). A look-up
    // with a `retry`, asked where the file cannot be read aside (a paint, a turn of the event loop
    // inside another read aside), finds nothing either while the large file's keys are not at hand:
    // they are read aside a frame later, and `retry` follows.
    const dataset::TableComponent* find(std::int64_t id, QObject* retryContext = nullptr,
                                        std::function<void()> retry = {});

private:
    void queueRetry(QObject* context, std::function<void()> retry);
    // Reads the keys aside at a later turn of the event loop, where the window can paint meanwhile.
    void readKeysLater();
    void postRetries();

    dataset::TableComponent& model_;
    QString keyField_;
    dataset::TableComponent cursor_;
    QMetaObject::Connection modelState_;
    bool finding_ = false;
    bool keysReadPosted_ = false; // a later read of the keys is on its way
    bool keysWaited_ = false;     // the retries wait for that read
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> retries_;
};

} // namespace costrel::data
