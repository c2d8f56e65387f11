#include "platform/widgets/fitted_title.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

namespace costrel::widgets {

namespace {

const char* const FullTitleProperty = "costrelFullTitle";
constexpr int TitleMargins = 16; // the style's indent before the title and room after it

void fit(QGroupBox& box)
{
    const QString full = FullTitle(box);
    const QString shown =
        box.fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, box.width() - TitleMargins));
    // A title carries names as typed: an "&" in them is a letter, not the mark of a shortcut.
    box.setTitle(QString(shown).replace(u'&', QStringLiteral("&&")));
    box.setToolTip(shown == full ? QString() : full);
}

void fit(QLabel& label)
{
    const QString full = label.property(FullTitleProperty).toString();
    const int room = std::max(0, label.contentsRect().width() - 2 * label.margin() - 2 * label.indent());
    // Cut in the middle: the count at the start and the name's end both show.
    const QString shown = label.fontMetrics().elidedText(full, Qt::ElideMiddle, room);
    label.setText(shown);
    label.setToolTip(shown == full ? QString() : full);
}

class TitleFitter : public QObject {
public:
    explicit TitleFitter(QWidget& widget) : QObject(&widget) { widget.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Resize && event->type() != QEvent::FontChange)
            return false;
        if (auto* box = qobject_cast<QGroupBox*>(watched))
            fit(*box);
        else if (auto* label = qobject_cast<QLabel*>(watched))
            fit(*label);
        return false;
    }
};

} // namespace

void SetFittedTitle(QGroupBox& box, const QString& title)
{
    if (!box.property(FullTitleProperty).isValid())
        new TitleFitter(box);
    box.setProperty(FullTitleProperty, title);
    fit(box);
}

void SetFittedText(QLabel& label, const QString& text)
{
    if (!label.property(FullTitleProperty).isValid())
        new TitleFitter(label);
    label.setProperty(FullTitleProperty, text);
    fit(label);
}

QString FullTitle(const QGroupBox& box)
{
    const QVariant full = box.property(FullTitleProperty);
    return full.isValid() ? full.toString() : box.title();
}

} // namespace costrel::widgets
