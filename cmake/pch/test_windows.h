// Precompiled for the test programs of the window libraries: test.h, the Qt
// Widgets headers that most window tests include, and Qt Test.
#pragma once
#include "test.h"

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
