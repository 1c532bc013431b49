#pragma once
// The waterfall's history: one row of grey pixels per frame, newest at the top, kept as a ring
// of rows so that a new frame writes one row and moves nothing. A change of width (bins) or
// height (rows) rebuilds it, keeping the history: narrower keeps the middle columns, wider
// centres the old rows.
#include <QImage>
#include <QRectF>
#include <QtGlobal>
#include <vector>

class QPainter;

class WaterfallBitmap {
public:
    void reset();
    bool isEmpty() const { return m_width == 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int rows() const { return m_rows; } // rows holding data, at most height − 1

    // Adds one row of levels (dB) at the top; grey by the height over the reference level
    // within the range.
    void addRow(const double* samples, int count, int height, double referenceLevel, double range);
    // Row 0 is the newest. Transparent (0) where no data is.
    quint32 pixel(int x, int row) const;
    // The whole bitmap scaled into the target.
    void draw(QPainter& painter, const QRectF& target) const;
    QImage image() const; // top to bottom, a copy (tests, pictures)

private:
    void p_resize(int width, int height);
    quint32* p_row(int row) { return m_pixels.data() + size_t(((m_head + row) % m_height)) * size_t(m_width); }
    const quint32* p_row(int row) const
    {
        return m_pixels.data() + size_t(((m_head + row) % m_height)) * size_t(m_width);
    }

    std::vector<quint32> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_head = 0; // the ring index of row 0
    int m_rows = 0;
};
