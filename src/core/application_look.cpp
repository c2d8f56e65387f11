#include "core/application_look.h"

#include "platform/widgets/dialog_places.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace costrel::core {

namespace {

// Fusion with the tab and button padding of the classic desktop the layout was measured on:
// a tab is its caption plus 6 pixels each side, a button its caption plus 6, with no minimum
// width beyond that.
class CompactStyle : public QProxyStyle {
public:
    CompactStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_TabBarTabHSpace:
            return 12;
        case PM_TabBarTabVSpace:
            return 8;
        case PM_ButtonMargin:
            return 4;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_PushButton)
            return {size.width() + 2 * ButtonPadding, std::max(size.height() + 8, 20)};
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    static constexpr int ButtonPadding = 6;
};

// Shows hints with their paragraph breaks; a hint without carriage returns goes its usual way.
class HintParagraphs : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString hint = widget->toolTip();
        if (!hint.contains(u'\r'))
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), HintText(hint), widget, {}, widget->toolTipDuration());
        return true;
    }
};

} // namespace

QFont ApplicationFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(ApplicationFontPixels);
    return font;
}

QIcon ApplicationIcon()
{
    return QIcon(QStringLiteral(":/costrel/costrel-works.svg"));
}

QString HintText(const QString& hint)
{
    QString text = hint;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void ApplyApplicationLook(QApplication& app)
{
    QApplication::setStyle(new CompactStyle);
    QApplication::setFont(ApplicationFont());
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("costrel-works"));
    app.installEventFilter(new HintParagraphs(&app));
    widgets::KeepDialogPlaces(app);
}

} // namespace costrel::core
