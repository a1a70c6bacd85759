// tarneler: applies the sysop's replies and other systems' file lists to the board.
int main() { return 0; }
