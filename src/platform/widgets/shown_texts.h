#pragma once

// What a dialog's edits showed when it was filled from a stored value. A confirmation that finds
// every edit as it was is no change: the dialog then stores nothing, so that a value shown rounded
// (minutes, four places, two decimals) is not written back rounded.
#include <QLineEdit>
#include <QPointer>

#include <initializer_list>
#include <utility>
#include <vector>

namespace costrel::widgets {

class ShownTexts {
public:
    void remember(std::initializer_list<const QLineEdit*> edits)
    {
        shown_.clear();
        for (const QLineEdit* edit : edits)
            shown_.emplace_back(edit, edit->text());
    }
    // Nothing remembered counts as changed: the dialog was not filled from a stored value.
    void forget() { shown_.clear(); }

    bool unchanged() const
    {
        if (shown_.empty())
            return false;
        for (const auto& [edit, text] : shown_)
            if (!edit || edit->text() != text)
                return false;
        return true;
    }

private:
    std::vector<std::pair<QPointer<const QLineEdit>, QString>> shown_;
};

} // namespace costrel::widgets
