#!/usr/bin/perl
# Lists an NTX index with Perl's XBase::Index (libdbd-xbase-perl), a reader
# of the format written by others: one line per entry, the key in hex, a tab
# and the record number, in the reader's walking order. Keys are read as
# characters (type C): the reader cannot tell from the file alone.
use strict;
use warnings;
use XBase::Index;

my $index = XBase::Index->new($ARGV[0], type => "C") or die XBase::Index->errstr . "\n";
$index->prepare_select or die $index->errstr . "\n";
while (my ($key, $recno) = $index->fetch) {
  print unpack("H*", $key), "\t", $recno, "\n";
}
