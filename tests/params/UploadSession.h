// Drives the upload window as the load action does (StartUpload, then the
// modal display) and records every report row the worker hands over, before
// FinishUpload drops the successful ones.
#pragma once

#include "params/Frmhconfigload.h"

#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

struct ReportRow {
    int image;
    QString number;
    QString text;
    bool operator==(const ReportRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReportRow& row)
{
    return out << "{" << row.image << ", " << row.number.toStdString() << ", \"" << row.text.toStdString() << "\"}";
}

inline QList<ReportRow> ReportRows(const QTreeWidget& list)
{
    QList<ReportRow> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        rows.push_back({item->data(0, TfrmCfgLoad::ImageRole).toInt(), item->text(1), item->text(2)});
    }
    return rows;
}

inline ReportRow Failed(int reg, const QString& text)
{
    return {TfrmCfgLoad::FailedImage, QString::number(reg), text};
}

class UploadSession {
public:
    explicit UploadSession(TfrmCfgLoad& window)
        : window(window),
          report(*window.findChild<QTreeWidget*>(QStringLiteral("lvReport"))),
          close(*window.findChild<QPushButton*>(QStringLiteral("btnClose"))),
          status(*window.findChild<QStatusBar*>(QStringLiteral("StatBar")))
    {
        window.FinalWaitMs = 0;
        QObject::connect(
            report.model(), &QAbstractItemModel::rowsInserted, &window, [this](const QModelIndex&, int first, int) {
                const QTreeWidgetItem* item = report.topLevelItem(first);
                added.push_back({item->data(0, TfrmCfgLoad::ImageRole).toInt(), item->text(1), item->text(2)});
                if (onRowAdded)
                    onRowAdded(static_cast<int>(added.size()));
            });
    }

    // Runs one upload to its end. When the window stays open after
    // FinishUpload, whileOpen runs and Close is pressed, as the user would.
    bool Run(const QString& fileName, const std::shared_ptr<TThModComm>& comm,
             const std::function<void()>& whileOpen = {})
    {
        stayedOpen = false;
        if (!window.StartUpload(fileName, comm))
            return false;
        added.clear();  // the "(prepare...)" row StartUpload adds and removes
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (close.isEnabled() && window.isVisible()) {
                poll.stop();
                stayedOpen = true;
                if (whileOpen)
                    whileOpen();
                close.click();
            } else if (clock.elapsed() > 60000) {
                poll.stop();
                ADD_FAILURE() << "the upload did not finish";
                window.done(QDialog::Rejected);
            }
        });
        poll.start();
        window.exec();
        return true;
    }

    TfrmCfgLoad& window;
    QTreeWidget& report;
    QPushButton& close;
    QStatusBar& status;
    QList<ReportRow> added;
    std::function<void(int rows)> onRowAdded;  // inside ShowStep, while the worker waits
    bool stayedOpen = false;
};
