#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis where it does not fit. "Caption" is the
// property the language files set.
class TElidedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
public:
    explicit TElidedLabel(Qt::TextElideMode AMode = Qt::ElideRight, QWidget* AParent = nullptr);
    Qt::TextElideMode ElideMode() const { return FMode; }
    // The text as painted.
    QString ShownText() const;
    // Any width will do: the text is cut, it never widens the window.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Qt::TextElideMode FMode;
};
