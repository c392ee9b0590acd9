#!/usr/bin/perl
# Helpers of the simulated box that the shell cannot do by itself.
#
#   boxhelper.pl hold PIDFILE LOOPDEV...
#       Marks each loop device to detach itself once nobody uses it (the
#       kernel's autoclear flag), then leaves a background process that keeps
#       them open. When that process ends (it is killed, or the sandbox ends)
#       the devices go away with their last user: nothing stays attached on
#       the machine, even after a crash or a time-out.
#   boxhelper.pl syslog PIDFILE SOCKET FILE
#       Binds the datagram socket SOCKET (/dev/log) and appends every message
#       it receives, without its "<priority>" lead, as one line to FILE, in a
#       background process.
# Both print nothing, write the background process's pid to PIDFILE and
# return once it is ready.
#   boxhelper.pl oldlog RECORDS FILE
#       Writes FILE as an old build's binary ring log (little-endian: an
#       8-byte header, the offsets of the oldest record and of the end of
#       the newest, then the records from offset 16 on) of the records that
#       RECORDS lists, one a line separated by tabs: level, time (UTC,
#       "YYYY-MM-DD HH:MM:SS"), event id in hexadecimal, user (text 2) and
#       up to four values of the event text's @1 to @4 (texts 3 to 6).
#       Lines starting with '#' and empty lines are skipped.
use strict;
use warnings;
use POSIX qw(setsid);
use Socket qw(SOCK_DGRAM);

# From <linux/loop.h>.
use constant LOOP_SET_STATUS64 => 0x4C04;
use constant LOOP_GET_STATUS64 => 0x4C05;
use constant LO_FLAGS_AUTOCLEAR => 4;
use constant LO_FLAGS_OFFSET => 52;   # lo_flags in struct loop_info64 (232 bytes)

sub background {
    my ($pidfile, $work) = @_;
    my $pid = fork();
    die "fork: $!\n" unless defined $pid;
    if ($pid) {
        open(my $p, '>', $pidfile) or die "$pidfile: $!\n";
        print $p "$pid\n";
        close($p);
        return;
    }
    setsid();
    open(STDIN, '<', '/dev/null');
    open(STDOUT, '>', '/dev/null');
    open(STDERR, '>', '/dev/null');
    $work->();
    POSIX::_exit(0);
}

my $cmd = shift(@ARGV) // '';
if ($cmd eq 'hold') {
    my $pidfile = shift(@ARGV) or die "usage: $0 hold PIDFILE LOOPDEV...\n";
    my @held;
    for my $dev (@ARGV) {
        open(my $fh, '<', $dev) or die "$dev: $!\n";
        my $info = "\0" x 232;
        ioctl($fh, LOOP_GET_STATUS64, $info) or die "$dev: get status: $!\n";
        my $flags = unpack('L', substr($info, LO_FLAGS_OFFSET, 4));
        substr($info, LO_FLAGS_OFFSET, 4) = pack('L', $flags | LO_FLAGS_AUTOCLEAR);
        ioctl($fh, LOOP_SET_STATUS64, $info) or die "$dev: set autoclear: $!\n";
        push(@held, $fh);
    }
    background($pidfile, sub { sleep(1_000_000) while 1; });
} elsif ($cmd eq 'syslog') {
    my ($pidfile, $path, $file) = @ARGV;
    die "usage: $0 syslog PIDFILE SOCKET FILE\n" unless defined $file;
    require IO::Socket::UNIX;
    unlink($path);
    my $sock = IO::Socket::UNIX->new(Type => SOCK_DGRAM, Local => $path)
        or die "$path: $!\n";
    chmod(0666, $path);
    background($pidfile, sub {
        open(my $out, '>>', $file) or POSIX::_exit(1);
        $out->autoflush(1);
        my $msg;
        while (defined($sock->recv($msg, 8192))) {
            $msg =~ s/^<\d+>//;
            $msg =~ s/\n+$//;
            print $out "$msg\n";
        }
    });
} elsif ($cmd eq 'oldlog') {
    my ($records, $file) = @ARGV;
    die "usage: $0 oldlog RECORDS FILE\n" unless defined $file;
    require Time::Local;
    open(my $in, '<', $records) or die "$records: $!\n";
    my $area = '';
    while (my $line = <$in>) {
        chomp($line);
        next if $line eq '' || $line =~ /^#/;
        my ($level, $when, $event, @texts) = split(/\t/, $line, -1);
        die "$records:$.: level, time, event and user expected\n" unless @texts >= 1 && @texts <= 5;
        my ($y, $mo, $d, $h, $mi, $s) = $when =~ /^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)$/
            or die "$records:$.: bad time '$when'\n";
        die "$records:$.: bad event id '$event'\n" unless $event =~ /^[0-9A-Fa-f]{1,8}$/;
        my $t = Time::Local::timegm($s, $mi, $h, $d, $mo - 1, $y);
        # Text 1 is not used; texts 3 to 6 fill the placeholders.
        my @all = ('', @texts, ('') x (5 - @texts));
        my $body = pack('v V v v V v v v v', $level, $t, length($all[0]), length($all[1]), hex($event),
                        map { length($_) } @all[2 .. 5]) . join('', @all);
        $area .= pack('v', length($body) + 2) . $body;
    }
    close($in);
    open(my $out, '>', $file) or die "$file: $!\n";
    binmode($out);
    print $out "\0" x 8, pack('V V', 16, 16 + length($area)), $area;
    close($out) or die "$file: $!\n";
} else {
    die "usage: $0 hold PIDFILE LOOPDEV... | syslog PIDFILE SOCKET FILE | oldlog RECORDS FILE\n";
}
