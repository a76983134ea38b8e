#include "settingsdialog.h"
#include "ui_settingsdialog.h"

SettingsDialog::SettingsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SettingsDialog)
{
    ui->setupUi(this);
    // A title bar with the system menu only: no minimise, maximise or help button.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint);
}

SettingsDialog::~SettingsDialog()
{
    delete ui;
}

void SettingsDialog::setAddress(const QString &address)
{
    ui->addressInput->setText(address);
}

QString SettingsDialog::address() const
{
    return ui->addressInput->text();
}
