#pragma once
// TRowsLayout: places its widgets left to right. When the designed widths of all of them fit,
// they stand on one row in those widths; otherwise each takes the width its text needs and a new
// row starts when the next one does not fit, so that a bar narrower than its design shows every
// widget whole instead of squeezing them over each other. Its height follows from its width.
#include <QLayout>
#include <QList>

class TRowsLayout : public QLayout {
public:
    explicit TRowsLayout(QWidget* parent = nullptr);
    ~TRowsLayout() override;

    // Appends w with the width it has when the whole row fits.
    void AddWidget(QWidget* w, int designedWidth);
    // The item at index starts a new row rather than stand at a row's end without the next
    // one (a caption and its value).
    void KeepWithNext(int index);
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index).item; }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item = nullptr;
        int designed = 0;
        bool withnext = false;
    };
    int needed(const Entry& e) const;     // the width its text needs
    int designed(const Entry& e) const;   // its designed width, never below the needed one
    int onerow() const;                   // the width of every item in one row, as designed
    // Lays the items out in rect (or only measures); returns the height the rows take.
    int place(const QRect& rect, bool apply) const;
    QList<Entry> m_items;
};
