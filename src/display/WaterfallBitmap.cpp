/*
 * Keeps the waterfall's history as a ring of pixel rows and paints it. A frame comes in through
 * addRow, which rebuilds the buffer if the size changed, turns the ring by one and writes grey
 * pixels over the oldest row. Readers reach a row through p_row, which counts from the newest,
 * while draw paints the ring straight from the buffer in up to two pieces.
 */
#include "display/WaterfallBitmap.h"

#include "display/PanadapterScale.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

void WaterfallBitmap::reset()
{
    m_pixels = {};
    m_width = m_height = m_head = m_rows = 0;
}

// Rows are copied out newest first, so the rebuilt ring starts at head 0. Going from 4 to 8
// columns, an old row lands at column 2; from 8 to 4, copying starts at old column 2.
void WaterfallBitmap::p_resize(int width, int height)
{
    std::vector<quint32> pixels(size_t(width) * size_t(height), 0);
    const int keep = qMin(height, m_rows);
    for (int r = 0; r < keep && m_width > 0; ++r) {
        const quint32* from = p_row(r);
        quint32* to = pixels.data() + size_t(r) * size_t(width);
        if (width >= m_width)
            std::memcpy(to + (width - m_width) / 2, from, size_t(m_width) * sizeof(quint32));
        else
            std::memcpy(to, from + (m_width - width) / 2, size_t(width) * sizeof(quint32));
    }
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    m_head = 0;
    m_rows = qMin(height - 1, m_rows);
}

void WaterfallBitmap::addRow(const double* samples, int count, int height, double referenceLevel, double range)
{
    if (count <= 0 || height <= 0) {
        reset();
        return;
    }
    if (count != m_width || height != m_height)
        p_resize(count, height);
    // The ring turns by one: the oldest row becomes the new top row.
    m_head = (m_head + m_height - 1) % m_height;
    quint32* row = p_row(0);
    for (int i = 0; i < count; ++i) {
        const quint32 g = quint32(PanadapterScale::grey(samples[i], referenceLevel, range));
        row[i] = 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    m_rows = qMin(m_height - 1, m_rows + 1);
}

quint32 WaterfallBitmap::pixel(int x, int row) const
{
    // The range test also covers an empty bitmap, where p_row would take a remainder by zero.
    if (x < 0 || x >= m_width || row < 0 || row >= m_height)
        return 0;
    return p_row(row)[x];
}

void WaterfallBitmap::draw(QPainter& painter, const QRectF& target) const
{
    if (isEmpty())
        return;
    const QImage ring(reinterpret_cast<const uchar*>(m_pixels.data()), m_width, m_height, m_width * 4,
                      QImage::Format_ARGB32_Premultiplied);
    // Ring rows head..end are the top of the picture, 0..head the bottom.
    const double rowHeight = target.height() / m_height;
    // With 4 rows and head 3, ring row 3 fills the top quarter and rows 0 to 2 follow below it.
    const int top = m_height - m_head;
    painter.drawImage(QRectF(target.left(), target.top(), target.width(), rowHeight * top), ring,
                      QRectF(0, m_head, m_width, top));
    if (m_head > 0)
        painter.drawImage(QRectF(target.left(), target.top() + rowHeight * top, target.width(), rowHeight * m_head),
                          ring, QRectF(0, 0, m_width, m_head));
}

QImage WaterfallBitmap::image() const
{
    // An empty bitmap gives one transparent pixel, since a QImage of size zero would be null.
    QImage out(qMax(1, m_width), qMax(1, m_height), QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    for (int r = 0; r < m_height; ++r)
        std::memcpy(out.scanLine(r), p_row(r), size_t(m_width) * sizeof(quint32));
    return out;
}
