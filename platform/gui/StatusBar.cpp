#include "StatusBar.h"

#include "FontScale.h"
#include "RowsLayout.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

void TStatusBar::WrapPanels()
{
    if (m_rows)
        return;
    auto* host = new QWidget(this);
    m_rows = new TRowsLayout(host);
    addWidget(host, 1);
    // As tall as its rows take at the bar's width (a fixed height would keep it at one row).
    setSizePolicy(sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
}

void TStatusBar::KeepPanelWithNext(int i)
{
    if (m_rows)
        m_rows->KeepWithNext(i);
}

int TStatusBar::AddPanel(const QString& text, int width, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(alignment);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (m_rows) {
        m_rows->AddWidget(label, Scaled(width));
        m_panels << label;
        return int(m_panels.size()) - 1;
    }
    // A panel is at least as wide as the class library draws it (the width given for the original
    // font, scaled to this one), and wide enough for its text.
    label->setMinimumWidth(qMax(Scaled(width), label->sizeHint().width()));
    addWidget(label);
    m_panels << label;
    return int(m_panels.size()) - 1;
}

QString TStatusBar::PanelText(int i) const
{
    QLabel* p = Panel(i);
    return p ? p->text() : QString();
}

void TStatusBar::SetPanelText(int i, const QString& text)
{
    if (QLabel* p = Panel(i)) {
        p->setText(text);
        if (!m_rows)
            p->setMinimumWidth(qMax(p->minimumWidth(), p->sizeHint().width()));
    }
}
