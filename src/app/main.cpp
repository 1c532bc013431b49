#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
