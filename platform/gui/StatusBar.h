#pragma once
// TStatusBar: a status bar of panels with fixed widths and alignments, each showing one text.
#include <QList>
#include <QStatusBar>

class QLabel;
class TRowsLayout;

class TStatusBar : public QStatusBar {
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // The panels added from now on stand in rows: in their widths while they all fit, else each
    // in the width of its text, wrapping onto further rows, so none is drawn over another.
    void WrapPanels();
    // With the panels in rows: panel i (a caption) stands on the row of the panel after it.
    void KeepPanelWithNext(int i);

    // Appends a panel; returns its index.
    int AddPanel(const QString& text, int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    int PanelCount() const { return int(m_panels.size()); }
    QString PanelText(int i) const;
    void SetPanelText(int i, const QString& text);
    QLabel* Panel(int i) const { return m_panels.value(i); }

private:
    QList<QLabel*> m_panels;
    TRowsLayout* m_rows = nullptr;
};
