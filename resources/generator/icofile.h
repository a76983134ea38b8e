#ifndef ICOFILE_H
#define ICOFILE_H

#include <QByteArray>
#include <QImage>
#include <QList>

// A Windows icon file holding the images as 32-bit DIBs with alpha, the form every Windows
// version reads.
QByteArray icoFile(const QList<QImage> &images);

#endif // ICOFILE_H
