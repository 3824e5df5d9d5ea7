/*
 * Lays widgets out left to right in rows, and one pass of place() either only measures (for
 * sizeHint and heightForWidth) or also sets each item's geometry (from setGeometry). Each pass
 * first asks onerow() whether every visible item fits side by side at its designed width. If so,
 * each item gets that width; otherwise each gets its size-hint width, and rows break as needed.
 * The layout owns its QLayoutItem entries and deletes them when it is destroyed.
 */
#include "RowsLayout.h"

#include <QWidget>

TRowsLayout::TRowsLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(2);
}

TRowsLayout::~TRowsLayout()
{
    // takeAt(0) removes entries until the list is empty, so every owned item is deleted. Deleting
    // a QWidgetItem leaves its widget alive as a child of the parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TRowsLayout::AddWidget(QWidget* w, int designedWidth)
{
    // Reparents w to the layout's parent widget, so the widget shows inside the host.
    addChildWidget(w);
    m_items << Entry{new QWidgetItem(w), designedWidth};
    invalidate();
}

void TRowsLayout::KeepWithNext(int index)
{
    // An out-of-range index is ignored, but the layout is still invalidated.
    if (index >= 0 && index < m_items.size())
        m_items[index].withnext = true;
    invalidate();
}

// Items added through the generic QLayout path get designed width 0, so designed() falls back to
// their size hint.
void TRowsLayout::addItem(QLayoutItem* item) { m_items << Entry{item, 0}; }

QLayoutItem* TRowsLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index).item : nullptr;
}

int TRowsLayout::needed(const Entry& e) const { return e.item->sizeHint().width(); }

// With designed 80 and a needed width of 95, the result is 95.
int TRowsLayout::designed(const Entry& e) const { return qMax(e.designed, needed(e)); }

int TRowsLayout::onerow() const
{
    int width = 0;
    for (const Entry& e : m_items)
        if (!e.item->isEmpty())
            width += (width ? spacing() : 0) + designed(e);
    return width;
}

QSize TRowsLayout::minimumSize() const
{
    // The widest item on a row of its own.
    QSize size;
    for (const Entry& e : m_items)
        if (!e.item->isEmpty())
            size = size.expandedTo(QSize(needed(e), e.item->sizeHint().height()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TRowsLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    // At unlimited width no row breaks, so the height is the tallest item plus the top and bottom
    // margins.
    return QSize(onerow() + m.left() + m.right(), place(QRect(0, 0, QWIDGETSIZE_MAX, 0), false));
}

void TRowsLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int TRowsLayout::place(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // This is decided once per pass, so either every item uses its designed width or every item
    // uses its needed width.
    const bool wide = onerow() <= area.width();
    const auto width = [&](const Entry& e) { return wide ? designed(e) : needed(e); };
    int x = area.x(), y = area.y(), rowheight = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const Entry& e = m_items[i];
        if (e.item->isEmpty())
            continue;
        const int w = width(e);
        const int h = e.item->sizeHint().height();
        int reach = w;
        // The reach includes the next item, so a caption that is kept with its value wraps
        // together with it.
        if (e.withnext && i + 1 < m_items.size() && !m_items[i + 1].item->isEmpty())
            reach += spacing() + width(m_items[i + 1]);
        // The first item on a row never wraps, so an item wider than the area is still placed,
        // overflowing, instead of starting empty rows.
        if (x > area.x() && x + reach > area.x() + area.width()) {
            x = area.x();
            y += rowheight + spacing();
            rowheight = 0;
        }
        if (apply)
            e.item->setGeometry(QRect(x, y, w, h));
        x += w + spacing();
        rowheight = qMax(rowheight, h);
    }
    // Counts from rect's top, including both margins: with no margins, spacing 2 and two rows 20
    // high, the second row starts at 22 and 42 is returned.
    return y + rowheight - rect.y() + contentsMargins().bottom();
}
