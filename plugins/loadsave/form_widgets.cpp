/*
 * Builds the widget pieces both forms share: a scrolled page that reports its resizes through a
 * callback, the description label, and helpers that place text controls and the selection row.
 * DescriptionBlock records each control's designed top when the control is added. Fit recomputes
 * the label's height and moves those controls by the growth from their recorded tops, so repeated
 * Fit calls never add up.
 */
#include "form_widgets.h"

#include "form_rules.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace loadsave {

namespace {

class ScrolledPage : public QWidget {
public:
    explicit ScrolledPage(std::function<void(QSize)> onResize) : m_onResize(std::move(onResize)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base handler runs first, and only then the callback with the new size. An empty
        // callback is skipped.
        QWidget::resizeEvent(event);
        if (m_onResize)
            m_onResize(event->size());
    }

private:
    std::function<void(QSize)> m_onResize;
};

} // namespace

QWidget* NewScrolledPage(QWidget* form, QSize contentSize, std::function<void(QSize)> onResize)
{
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = Named(new QScrollArea(form), "PageScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // Together with the page's minimum size, this lets the page fill a larger viewport and get
    // scroll bars in a smaller one.
    scroll->setWidgetResizable(true);
    auto* page = Named(new ScrolledPage(std::move(onResize)), "Page");
    page->setMinimumSize(contentSize);
    scroll->setWidget(page);
    layout->addWidget(scroll);
    return page;
}

QLabel* NewDescriptionLabel(QWidget* parent)
{
    auto* label = Named(new QLabel(QStringLiteral("<Beschreibung>"), parent), "Description");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

DescriptionBlock::DescriptionBlock(QWidget* page, QLabel* label, QRect designed, int pageHeight)
    : m_page(page)
    , m_label(label)
    , m_designed(designed)
    , m_pageHeight(pageHeight)
{
    // The label starts at its designed place until the first Fit.
    m_label->setGeometry(m_designed);
}

void DescriptionBlock::AddBelow(std::initializer_list<QWidget*> controls)
{
    // Each control's y is taken now, so it must already stand at its designed position.
    for (QWidget* control : controls)
        m_below.emplace_back(control, control->y());
}

void DescriptionBlock::Fit()
{
    // The label spans the page less the margins on both sides, never below 200 pixels.
    const int width = std::max(m_page->width() - 2 * m_designed.x(), 200);
    // heightForWidth gives the wrapped text's height at that width; the label never shrinks below
    // its designed height, so growth is never negative.
    const int height = std::max(m_designed.height(), m_label->heightForWidth(width));
    m_label->setGeometry(m_designed.x(), m_designed.y(), width, height);
    const int growth = height - m_designed.height();
    for (const auto& [control, top] : m_below)
        control->move(control->x(), top + growth);
    m_page->setMinimumHeight(m_pageHeight + growth);
}

int PlaceText(QWidget* control, QRect designed)
{
    const QSize needs = control->sizeHint();
    // The control only grows: neither side is ever set below its designed size.
    control->setGeometry(designed.x(), designed.y(), std::max(designed.width(), needs.width()),
                         std::max(designed.height(), needs.height()));
    return control->x() + control->width();
}

void PlaceSelectionRow(QSize size, QWidget* edit, QWidget* button)
{
    const SelectionRow row = SelectionRowFor(size.width(), size.height());
    // The edit's top and height are fixed; only its width and the button's x follow the form
    // width.
    edit->setGeometry(row.editX, 28, row.editWidth, 22);
    button->move(row.buttonX, 27);
}

} // namespace loadsave
