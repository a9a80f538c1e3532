// Test harness placeholder until the process harness lands.
