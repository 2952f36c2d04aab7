#include <QtQuickTest>

// The theme's documents come from the linked resources at qrc:/; the test documents
// import that folder.
QUICK_TEST_MAIN(themeqml)
