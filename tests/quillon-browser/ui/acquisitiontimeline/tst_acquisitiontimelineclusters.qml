import QtQuick
import QtTest
Item { TestCase { name: "x"; function test_x() {} } }
