#!/bin/sh
# Start script of the AudioHall package.
exit 0
