// Carries the application's resources so the test can inspect them without starting an
// executable whose manifest asks for elevation.
int main() { return 0; }
