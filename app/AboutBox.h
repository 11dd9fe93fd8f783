// The about box: product name, version with build stamp, and the maker's
// picture that opens the web site.
#pragma once

#include <QDialog>
#include <QLabel>

// A picture that reacts to a click.
class TClickablePicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "Version 1.0.0 (built Mar  4 2025 10:11:12)"
QString VersionText();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

private:
    void ProgramIconClick();
};
