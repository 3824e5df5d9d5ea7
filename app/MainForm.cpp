/*
 * Builds the main window and sends the user from a tree of operations to the forms that do the
 * work. Each leaf of the tree stores its operation code as the node's state index. A double-click
 * checks the login, looks that code up in DispatchTable for an admin-only refusal and the new-bill
 * flag, then creates the form registered under the code in TFormRegistry and shows it modally. The
 * side bar's labels show the date, the operator, the account set and the last chosen operation,
 * filled by the login button and the tree and menu handlers. The 缩放 button switches between the
 * normal geometry and a narrow strip at the right of the work area, and while fresize is set
 * resizeEvent keeps that strip's size.
 */
#include "MainForm.h"

#include "AboutForm.h"
#include "AccountSetForm.h"
#include "ConnectSetForm.h"
#include "FormRegistry.h"
#include "LoginForm.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"
#include "platform/rtl/MessageSink.h"
#include "platform/gui/StatusBar.h"
#include "platform/gui/TreeView.h"
#include "platform/rtl/DateTime.h"

#include <QApplication>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

namespace {

// Property under which each toolbar button keeps the index of its icon in ImageList1, so ToolImage
// can read back which image it shows: 2 for 缩放 normally, 5 while the window is shrunk.
const char* const ImageIndexProperty = "ImageIndex";

// Shows a form modally with the main window as owner and frees it afterwards.
template <class F>
void showModalForm(QWidget* owner)
{
    // The unique_ptr deletes the form when ShowModal returns, or if it throws.
    std::unique_ptr<F> form(new F(owner));
    form->ShowModal();
}

// Labels whose text colour comes from a style sheet: the side bar uses blue for captions and red
// for values.
QLabel* infoLabel(QWidget* parent, const QString& text, const char* colour)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(QLatin1String(colour)));
    return l;
}

} // namespace

// Each row maps a tree leaf's code to a form name, whether the form starts a new bill
// (entry->NewBill is called before showing), and a refusal message shown to a user who is not the
// admin; a null refusal lets any logged-in user open it. The table is built once, on the first
// call.
const std::vector<TCMainform::TDispatch>& TCMainform::DispatchTable()
{
    static const char* const Boss = "只有帐套管理员才能操作！";
    static const char* const Hero = "你是帐套管理员吗?只有他才有这个权限！";
    // Every leaf code in buildTree has a row here, and the lookup in TreeView1DblClick is by code
    // alone, so a code added to the tree also needs a row to do anything.
    static const std::vector<TDispatch> table = {
        {11, "Tfrmbasicimbill", true, nullptr},     {12, "Tfrmbasicexbill", true, nullptr},
        {13, "Tfrmbalance", false, "只是帐套管理员吗？"}, {14, "Tfrmbasicrebill", true, nullptr},
        {21, "Tfrmqueryimbill", false, nullptr},    {22, "Tfrmqueryexbill", false, nullptr},
        {23, "TfrmQueryStorage", false, nullptr},   {31, "TfrmimbillReport", false, nullptr},
        {32, "TfrmExbillReport", false, nullptr},   {33, "Tfrmmaterialreport", false, nullptr},
        {34, "Tfrmcylreport", false, nullptr},      {35, "Tfrmconsumereport", false, Boss},
        {41, "TfrmMaterialcf", false, nullptr},     {42, "Tfrmdptlist", false, nullptr},
        {43, "Tfrmpjtlist", false, nullptr},        {44, "Tfrmemployeelist", false, nullptr},
        {45, "Tfrmexceltosrglist", false, Boss},    {47, "Tfrmplanlist", false, Boss},
        {48, "TfrmMaterialsup", false, nullptr},    {51, "TfrmDBlinkset", false, Hero},
        {52, "Tfrmbreedset", false, Hero},          {53, "TfrmPrintSet", false, Hero},
        {54, "Tfrmsystemset", false, Boss},         {55, "Tfrmuserset", false, Boss},
    };
    return table;
}

namespace {

// The window's designed size for this platform's font, within the screen's work area.
QSize designedSize(const QWidget* w)
{
    // The designed size is scaled for the font, then each side is capped at the work area minus
    // the frame's thickness. For example, a 1366x728 work area with a frame adding 16x39 caps it
    // at 1350x689, so 1120x720 becomes 1120x689.
    const QSize size = Scaled(QSize(1120, 720));
    const QScreen* screen = w->screen();
    // Before the widget has a screen, the scaled size is used uncapped.
    if (!screen) return size;
    return size.boundedTo(screen->availableGeometry().size() - (w->frameGeometry().size() - w->size()));
}

} // namespace

TCMainform::TCMainform(QWidget* AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Depotrix"));
    SetPosition(poScreenCenter);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The size the show gives it, so that the window is centred at that size.
    resize(designedSize(this));
    QStyle* st = QApplication::style();
    // The order of this list fixes the image indices the toolbar uses: 0 帐套, 1 登陆, 2 缩放, 3 连接, 4
    // 退出, and 5 for 缩放 while shrunk. It must be filled before the toolButton calls, because
    // setToolImage reads it.
    ImageList1 = {st->standardIcon(QStyle::SP_DriveHDIcon),       st->standardIcon(QStyle::SP_DialogApplyButton),
                  st->standardIcon(QStyle::SP_TitleBarShadeButton), st->standardIcon(QStyle::SP_DriveNetIcon),
                  st->standardIcon(QStyle::SP_DialogCloseButton), st->standardIcon(QStyle::SP_TitleBarUnshadeButton)};

    auto* outer = new QVBoxLayout(this);
    // No margins or spacing, so the bars and panels touch the window's edges and each other.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The window's size is its own (the side bar is narrower than the toolbar and status bar).
    outer->setSizeConstraint(QLayout::SetNoConstraint);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    N34 = MainMenu1->addAction(QStringLiteral("系统信息"));
    N34->setObjectName(QStringLiteral("N34"));
    // As with every button and menu handler here, the handler goes through Application->Guarded,
    // with the action passed as Sender.
    connect(N34, &QAction::triggered, this, Application->Guarded([this] { N34Click(N34); }));
    outer->setMenuBar(MainMenu1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QToolBar(Panel1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The order of these calls sets the order of the buttons; the third argument picks the icon
    // from ImageList1.
    toolbutton3 = toolButton("toolbutton3", QStringLiteral("   登陆     "), 1, &TCMainform::SpeedButton1Click);
    toolbutton4 = toolButton("toolbutton4", QStringLiteral("   缩放    "), 2, &TCMainform::SpeedButton5Click);
    ToolButton6 = toolButton("ToolButton6", QStringLiteral("   连接    "), 3, &TCMainform::SpeedButton8Click);
    toolbutton1 = toolButton("toolbutton1", QStringLiteral("    帐套    "), 0, &TCMainform::SpeedButton3Click);
    // ToolButton2 holds the separator action that sets 退出 apart.
    ToolButton2 = ToolBar1->addSeparator();
    toolbutton5 = toolButton("toolbutton5", QStringLiteral("   退出    "), 4, &TCMainform::ToolButton11Click);
    p1->addWidget(ToolBar1);
    outer->addWidget(Panel1);

    Panel7 = new QFrame(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    // A banner strip with a fixed 39-pixel height that is not font-scaled, unlike the side bar's
    // width.
    Panel7->setFixedHeight(39);
    Panel7->setStyleSheet(QStringLiteral(
        "QFrame#Panel7 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f4e8c, stop:1 #8fb5e3); }"));
    auto* p7 = new QHBoxLayout(Panel7);
    p7->setContentsMargins(12, 0, 0, 0);
    auto* banner = new QLabel(QStringLiteral("Depotrix  材料管理系统"), Panel7);
    banner->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 16px; font-weight: bold; }"));
    p7->addWidget(banner);
    outer->addWidget(Panel7);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(Scaled(174));
    Panel3->setAutoFillBackground(true);
    QPalette pal = Panel3->palette();
    // The side bar takes the palette's Base colour as its background, so it stands out from the
    // window colour.
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
    Panel3->setPalette(pal);
    auto* info = new QVBoxLayout(Panel3);
    info->setContentsMargins(10, 12, 6, 12);
    info->setSpacing(4);
    // Parallel arrays: a caption, the member that receives the value label, and that label's
    // object name. Label6 gets the date, Label8 the operator, Label9 the account set, and Label12
    // the chosen operation.
    const char* captions[] = {"今天日期：", "操作人员：", "选择套帐：", "选择操作："};
    QLabel** values[] = {&Label6, &Label8, &Label9, &Label12};
    const char* names[] = {"Label6", "Label8", "Label9", "Label12"};
    for (int i = 0; i < 4; ++i) {
        info->addWidget(infoLabel(Panel3, QString::fromUtf8(captions[i]), "blue"));
        *values[i] = infoLabel(Panel3, QString(), "red");
        (*values[i])->setObjectName(QString::fromLatin1(names[i]));
        (*values[i])->setContentsMargins(16, 0, 0, 6);
        info->addWidget(*values[i]);
    }
    // The stretch pushes the computer picture to the bottom of the side bar.
    info->addStretch(1);
    auto* picture = new QLabel(Panel3);
    picture->setPixmap(st->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    info->addWidget(picture);
    body->addWidget(Panel3);

    TreeView1 = new TTreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->SetReadOnly(true);
    TreeView1->SetShowRoot(false);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tree image indices: 0 leaf, 1 root or group, 2 selected leaf, 3 selected root or group.
    // buildTree and TreeView1Change rely on this order.
    TreeView1->SetImages({st->standardIcon(QStyle::SP_FileIcon), st->standardIcon(QStyle::SP_DirIcon),
                          st->standardIcon(QStyle::SP_ArrowRight), st->standardIcon(QStyle::SP_DirOpenIcon)});
    TreeView1->OnDblClick = [this](QObject* s) { TreeView1DblClick(s); };
    TreeView1->OnChange = [this](QObject* s, TTreeNode* n) { TreeView1Change(s, n); };
    body->addWidget(TreeView1, 1);
    outer->addLayout(body, 1);
    // Runs after TreeView1 exists and its handlers are set; the tree is filled once, here.
    buildTree();

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The side bar is narrower than the panels: there they stand in rows, caption beside value.
    StatusBar1->WrapPanels();
    // Five panels: caption, value, caption, value, and the product name. KeepPanelWithNext(0) and
    // (2) keep each caption with its value panel when the panels wrap.
    StatusBar1->AddPanel(QStringLiteral("帐套名称"), 150, Qt::AlignCenter);
    StatusBar1->AddPanel(QString(), 150);
    StatusBar1->AddPanel(QStringLiteral("套帐数据库名"), 150, Qt::AlignCenter);
    StatusBar1->AddPanel(QString(), 150);
    StatusBar1->AddPanel(QStringLiteral("Depotrix（网络终结版）    "), 50, Qt::AlignCenter);
    StatusBar1->KeepPanelWithNext(0);
    StatusBar1->KeepPanelWithNext(2);
    outer->addWidget(StatusBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Adds a popup entry whose handler receives the entry itself as Sender.
    auto item = [this](const char* name, const char* caption, void (TCMainform::*h)(QObject*)) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, Application->Guarded([this, h, a] { (this->*h)(a); }));
        return a;
    };
    N1 = item("N1", "新建帐套  &N", &TCMainform::N1Click);
    N5 = item("N5", "备份帐套  &B", &TCMainform::N5Click);
    N6 = item("N6", "还原帐套  &R", &TCMainform::N6Click);
    N2 = item("N2", "删除帐套  &D", &TCMainform::N2Click);

    // On show, FormShow resizes again, now that the window has a screen, and expands the first
    // node.
    OnShow = [this](QObject* s) { FormShow(s); };
}

// ToolBar1 must already exist. The button gets a minimum width of 75 scaled pixels, records its
// image index, and on click calls the member handler with itself as Sender.
QToolButton* TCMainform::toolButton(const char* name, const QString& caption, int image,
                                    void (TCMainform::*handler)(QObject*))
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumWidth(Scaled(75));
    setToolImage(b, image);
    ToolBar1->addWidget(b);
    connect(b, &QToolButton::clicked, this, Application->Guarded([this, b, handler] { (this->*handler)(b); }));
    return b;
}

void TCMainform::setToolImage(QToolButton* b, int index)
{
    // The index is stored beside the icon, because the icon alone cannot tell ToolImage which
    // entry of ImageList1 it came from.
    b->setProperty(ImageIndexProperty, index);
    b->setIcon(ImageList1.value(index));
}

int TCMainform::ToolImage(const QToolButton* b) const
{
    // A button that never had setToolImage reads as 0, because an unset property converts to 0.
    return b->property(ImageIndexProperty).toInt();
}

// The root "Depotrix" and the five groups get code -1, which matches no DispatchTable row.
// Double-clicking them therefore only sets Label12, and shows the login message when not logged
// in. Leaves sit at level 2 and carry their dispatch code.
void TCMainform::buildTree()
{
    struct Leaf { const char* text; int code; };
    struct Group { const char* text; std::vector<Leaf> leaves; };
    const Group groups[] = {
        {"日常票据", {{"入库操作", 11}, {"出库操作", 12}, {"期末扎帐", 13}}},
        {"查询修改", {{"入库查寻", 21}, {"出库查寻", 22}, {"库存查寻", 23}}},
        {"报表统计", {{"入库统计", 31}, {"出库统计", 32}, {"库存统计", 33}, {"周转统计", 34}, {"自选统计", 35}}},
        {"基础数据", {{"材料来源", 41}, {"供应厂商", 48}, {"领用单位", 42}, {"使用项目", 43}, {"业务人员", 44},
                      {"数据倒入", 45}, {"计划成本", 47}}},
        {"系统设置", {{"连接设置", 51}, {"材料分类", 52}, {"票据设计", 53}, {"系统参数", 54}, {"用户设置", 55}}},
    };
    TTreeNodes* items = TreeView1->Items();
    // The image and the selected image start equal; TreeView1Change later replaces the selected
    // image of the node that becomes current.
    auto setup = [](TTreeNode* n, int image, int code) {
        n->SetImageIndex(image);
        n->SetSelectedIndex(image);
        n->SetStateIndex(code);
    };
    TTreeNode* root = items->Add(nullptr, QStringLiteral("Depotrix"));
    setup(root, 1, -1);
    for (const Group& g : groups) {
        TTreeNode* group = items->AddChild(root, QString::fromUtf8(g.text));
        setup(group, 1, -1);
        for (const Leaf& l : g.leaves)
            setup(items->AddChild(group, QString::fromUtf8(l.text)), 0, l.code);
    }
}

void TCMainform::FormShow(QObject* Sender)
{
    resize(designedSize(this));
    // The first node is the root; Expand(true) opens it so the groups show at once.
    if (TTreeNode* first = TreeView1->Items()->GetFirstNode())
        first->Expand(true);
}

void TCMainform::TreeView1Change(QObject* Sender, TTreeNode* Node)
{
    // Leaves (level 2) get the arrow image 2 when selected, and the root and groups get the
    // open-folder image 3. Only the newly current node is changed.
    if (Node)
        Node->SetSelectedIndex(Node->Level() == 2 ? 2 : 3);
}

void TCMainform::TreeView1DblClick(QObject* Sender)
{
    TTreeNode* node = TreeView1->Selected();
    if (!node)
        return;
    // Label12 shows the node's text before the login check, so it changes even when the form is
    // refused.
    Label12->setText(node->Text());
    if (!loggedin) {
        ShowMessage(QStringLiteral("别急，登录后才能使用系统！"));
        return;
    }
    // For example, double-clicking 期末扎帐 gives code 13; its row has a refusal, so a user who is not
    // the admin gets that message and no form opens.
    const int code = node->StateIndex();
    const auto& table = DispatchTable();
    const auto it = std::find_if(table.begin(), table.end(), [code](const TDispatch& d) { return d.code == code; });
    // Root and group nodes (code -1) end here.
    if (it == table.end())
        return;
    if (it->refusal && !userisadmin) {
        ShowMessage(QString::fromUtf8(it->refusal));
        return;
    }
    // The program registers every library's forms at start-up; a library not linked (as in
    // the shell's own tests) leaves its codes doing nothing.
    const TFormEntry* entry = TFormRegistry::Find(code);
    if (!entry)
        return;
    // Owned by the unique_ptr, so the form is deleted once ShowModal returns.
    std::unique_ptr<TForm> form(entry->Create(this));
    // NewBill runs only when the table row asks for it (codes 11, 12 and 14) and the registered
    // entry supplies one; otherwise the form opens as it was created.
    if (it->newbill && entry->NewBill)
        entry->NewBill(form.get());
    form->ShowModal();
}

void TCMainform::SpeedButton1Click(QObject* Sender)
{
    // After the login dialog closes, the side bar is filled only if loggedin is set; a failed
    // login leaves the previous values shown.
    showModalForm<TfrmLogin>(this);
    if (loggedin) {
        Label6->setText(DateToStr(datetoday()));
        Label8->setText(username);
        Label9->setText(accname);
    }
}

// The button toggles the window. It saves the current client rectangle, hides the side bar and
// moves the window into a strip at the work area's right edge; a second press restores the saved
// rectangle.
void TCMainform::SpeedButton5Click(QObject* Sender)
{
    // The geometry is the window's own area (without the frame), saved and set in one call, so
    // that the way back lands exactly where the window was, whatever the frame is.
    if (fresize) {
        // fresize is cleared before setGeometry, so the resize this causes is not snapped back to
        // the strip's size by resizeEvent.
        fresize = false;
        Panel3->show();
        setGeometry(oldleft, oldtop, oldwidth, oldheight);
        // Image 2 is shown again to mark the normal state.
        setToolImage(toolbutton4, 2);
        return;
    }
    // Without a screen, a 1024x768 work area is assumed.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect area = geometry();
    oldwidth = area.width();
    oldheight = area.height();
    oldtop = area.y();
    oldleft = area.x();
    Panel3->hide();
    // The side bar with its frame fills the work area's height at its right edge: the title bar
    // stays on the screen.
    const QRect frame = frameGeometry();
    // The frame's thickness on each side, taken as the difference between the frame and the client
    // rectangle.
    const QMargins m(area.x() - frame.x(), area.y() - frame.y(), frame.right() - area.right(),
                     frame.bottom() - area.bottom());
    const int width = Scaled(258);
    const int height = work.height() - m.top() - m.bottom();
    tmpwidth = width;
    tmpheight = height;
    fresize = true;
    // Worked example: a work area of 0,0,1920x1040, frame margins 8 left, 31 top, 8 right, 8
    // bottom, and width 258. That gives x = 1920-8-258 = 1654, y = 31 and height = 1040-31-8 =
    // 1001. tmpwidth, tmpheight and fresize are set first, so the resize that setGeometry causes
    // already matches them.
    setGeometry(work.x() + work.width() - m.right() - width, work.y() + m.top(), width, height);
    if (TTreeNode* first = TreeView1->Items()->GetFirstNode())
        first->Expand(true);
    setToolImage(toolbutton4, 5);
}

void TCMainform::resizeEvent(QResizeEvent* e)
{
    TForm::resizeEvent(e);
    // While shrunk, any resize to another size, from the user or the layout, is undone by resizing
    // back to the strip's size.
    if (fresize && (width() != tmpwidth || height() != tmpheight))
        resize(tmpwidth, tmpheight);
}

void TCMainform::SpeedButton8Click(QObject* Sender)
{
    showModalForm<TfrmDBlinkset>(this);
}

void TCMainform::SpeedButton3Click(QObject* Sender)
{
    // The popup opens just below the 帐套 button, at the point getcontrolbottomleft gives for it,
    // moved 1 pixel left and 1 pixel down.
    const QPoint p = getcontrolbottomleft(toolbutton1);
    PopupMenu1->popup(QPoint(p.x() - 1, p.y() + 1));
}

void TCMainform::N1Click(QObject* Sender)
{
    // Opens the new account set dialog with no login check.
    showModalForm<TfrmCreateDB>(this);
}

void TCMainform::N5Click(QObject* Sender)
{
    // Label12 is set before the login check, just as the tree sets it.
    Label12->setText(QStringLiteral("备份帐套"));
    if (!loggedin) {
        ShowMessage(QStringLiteral("别急，先登录才能使用系统！"));
        return;
    }
    showModalForm<TfrmDBBackup>(this);
}

void TCMainform::N6Click(QObject* Sender)
{
    Label12->setText(QStringLiteral("还原帐套"));
    if (!loggedin) {
        ShowMessage(QStringLiteral("别急，登录后才能使用系统！"));
        return;
    }
    // The order is: login, then confirmation, then the admin check. Answering No shows a warning
    // and stops, so a user who is not the admin is asked to confirm before being refused.
    if (MessageDlg(QStringLiteral("强烈提醒:真的要还原，请注意选择正确的还原数据库名!"), mtWarning, mbYesNo) != mrYes) {
        ShowMessage(QStringLiteral("不要动不动就要个还原，还原操作失误容易丢失数据！"));
        return;
    }
    if (!userisadmin) {
        ShowMessage(QStringLiteral("你是帐套管理员吗？只有这位侠客才有这权限"));
        return;
    }
    showModalForm<TfrmDBRestore>(this);
    if (!loggedin)   // the restored set ended the session
        Label8->clear();
}

void TCMainform::N2Click(QObject* Sender)
{
    // The popup entry itself makes no login or admin check before calling deleteaccountset.
    deleteaccountset();
}

void TCMainform::N34Click(QObject* Sender)
{
    showModalForm<Tfrmabout>(this);
}

void TCMainform::ToolButton11Click(QObject* Sender)
{
    // Closes the main window.
    Close();
}
