#pragma once
// TfrmDBlinkset: the connection settings of log/adolinksetting.ini, with a test of the edited
// settings on the data module's spare connection. Saved settings take effect at the next start.
// The clerk chooses between the account sets of this computer (the embedded engine, stored as an
// instance name such as "\sqlexpress") and a PostgreSQL server (stored as its address).
#include "FormBase.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

class TCheckBox;

class TfrmDBlinkset : public TfrmBaseform {
    Q_OBJECT
public:
    explicit TfrmDBlinkset(QWidget* AOwner = nullptr);

    QGroupBox* GroupBox1;
    QRadioButton* RadioButton3; // the account sets of this computer
    QRadioButton* RadioButton4; // a PostgreSQL server
    QLabel* Label1;
    QLineEdit* Edit1;           // the server's address
    QRadioButton* RadioButton1; // no login of the program's own (the system user)
    QRadioButton* RadioButton2; // user name and password
    QLabel* Label2;
    QLineEdit* Edit3;           // user
    QLabel* Label3;
    QLineEdit* Edit4;           // password
    TCheckBox* CheckBox1;       // login prompt
    TCheckBox* CheckBox2;       // keep connection
    QLabel* Label4;
    QLineEdit* Edit5;           // time-out
    TButton* Button3;           // test

    void Button1Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    // The enable rule of the login and time-out controls.
    void RadioButton1Click(QObject* Sender);
    // The connection string of the edited values.
    QString ConnectionString() const;
    // The "Server Name" of the edited values: the instance name of this computer's account
    // sets, or the server's address.
    QString ServerName() const;

private:
    void loadsettings();
    QButtonGroup* Fengines;
    QButtonGroup* Flogins;
    QString Flocalname = QStringLiteral("\\sqlexpress"); // the instance name the file held, kept on save
};
