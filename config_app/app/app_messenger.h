#pragma once

class CMessenger;

// The program's messenger: the program hub's UI thread and the program's texts.
CMessenger& AppMessenger();
