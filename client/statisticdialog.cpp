#include "statisticdialog.h"
#include "ui_statisticdialog.h"

StatisticDialog::StatisticDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::StatisticDialog)
{
    ui->setupUi(this);
    // A title bar with the system menu only: no minimise, maximise or help button.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint);
}

StatisticDialog::~StatisticDialog()
{
    delete ui;
}

void StatisticDialog::setStatus(const QString &status)
{
    ui->statusLabel->setText(status);
}

void StatisticDialog::setStatistic(const QString &statistic)
{
    ui->label->setText(statistic);
}

QString StatisticDialog::status() const
{
    return ui->statusLabel->text();
}
