#pragma once

#include "platform/widgets/file_dialog.h"

#include <QQueue>
#include <QStringList>

namespace costrel::test {

// Answers file and folder pickers from a queue (empty answer: cancelled); installed for its lifetime.
class FileDialogAnswers : public widgets::FileDialogSink {
public:
    FileDialogAnswers();
    ~FileDialogAnswers() override;

    QString answer(const QString& caption, const QString& folder, const QString& filter) override;
    void enqueue(const QString& path) { answers_.enqueue(path); }
    const QStringList& captions() const { return captions_; }

private:
    QQueue<QString> answers_;
    QStringList captions_;
};

} // namespace costrel::test
