#include "platform/widgets/fitted_title.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>

namespace costrel::widgets {

namespace {

const char* const FullTitleProperty = "costrelFullTitle";
constexpr int TitleMargins = 16; // the style's indent before the title and room after it

void fit(QGroupBox& box)
{
    const QString full = FullTitle(box);
    const QString shown =
        box.fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, box.width() - TitleMargins));
    box.setTitle(shown);
    box.setToolTip(shown == full ? QString() : full);
}

class TitleFitter : public QObject {
public:
    explicit TitleFitter(QGroupBox& box) : QObject(&box) { box.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            fit(*static_cast<QGroupBox*>(watched));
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

QString FullTitle(const QGroupBox& box)
{
    const QVariant full = box.property(FullTitleProperty);
    return full.isValid() ? full.toString() : box.title();
}

} // namespace costrel::widgets
