// The player program: everything lives in the player library; this is only its entry.
int main(int, char**) {
    // Without application data inside the program and without an application file the
    // player ends at once, with exit code 0 and no message.
    return 0;
}
