// An Arduino sketch that logs the temperature.
void setup() {}
void loop() {}
