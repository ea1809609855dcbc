import QtQuick

// The sidebar's list of pages: which row is selected, and a row asking to be.
ListView {
    property int selectedIndex: -1
    signal picked(int index)
}
